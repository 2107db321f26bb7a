// Skeleton and motion file readers (ASF, BVH, AMC).
#include "vosk/humanoid_skeleton.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "G3D/TextInput.h"
#include "G3D/debugAssert.h"
#include "G3D/g3dmath.h"
#include "G3D/stringutils.h"

using namespace G3D;

namespace vosk {

SkeletonFileError::SkeletonFileError(const std::string& fileName, int line, const std::string& reason)
    : std::runtime_error(fileName + ":" + std::to_string(line) + ": " + reason),
      m_fileName(fileName),
      m_line(line),
      m_reason(reason) {}

SkeletonFileError::SkeletonFileError(const std::string& fileName, const std::string& reason)
    : std::runtime_error(reason + " (" + fileName + ")"), m_fileName(fileName), m_line(0), m_reason(reason) {}

int SkeletonDescription::findBone(const std::string& boneName) const {
    // A later bone of the same name replaces the earlier one in the name table.
    for (int i = bones.size() - 1; i >= 0; --i) {
        if (bones[i].name == boneName) return i;
    }
    return -1;
}

int PoseBones::add(const std::string& boneName, bool identityInEveryFrame) {
    const auto added = m_slots.emplace(boneName, size());
    if (added.second) m_identity.push_back(0);
    const int slot = added.first->second;
    m_identity[static_cast<size_t>(slot)] = identityInEveryFrame ? 1 : 0;
    return slot;
}

int PoseBones::slotOf(const std::string& boneName) const {
    const auto found = m_slots.find(boneName);
    return found == m_slots.end() ? -1 : found->second;
}

void PoseRotations::set(const std::string& boneName, const Matrix3& rotation) {
    int slot = m_bones ? m_bones->slotOf(boneName) : -1;
    if (slot < 0) {
        // A name the bones lack goes to bones of this pose's own when other
        // poses share them.
        if (!m_bones) {
            m_bones = std::make_shared<PoseBones>();
        } else if (m_bones.use_count() > 1) {
            m_bones = std::make_shared<PoseBones>(*m_bones);
        }
        slot = m_bones->add(boneName, false);
    }
    setSlot(slot, rotation);
}

void PoseRotations::setSlot(int slot, const Matrix3& rotation) {
    // The BVH reader sets the slots in increasing order: its step is an append.
    if (m_entries.size() == 0 || m_entries.last().slot < slot) {
        m_entries.append(Entry{slot, rotation});
        return;
    }
    const Entry* begin = m_entries.getCArray();
    const Entry* at = std::lower_bound(begin, begin + m_entries.size(), slot,
                                       [](const Entry& e, int s) { return e.slot < s; });
    const int index = static_cast<int>(at - begin);
    if (m_entries[index].slot == slot) {
        m_entries[index].rotation = rotation;
    } else {
        m_entries.insert(index, Entry{slot, rotation});
    }
}

const PoseRotations::Entry* PoseRotations::find(int slot) const {
    const Entry* begin = m_entries.getCArray();
    const Entry* end = begin + m_entries.size();
    const Entry* at = std::lower_bound(begin, end, slot, [](const Entry& e, int s) { return e.slot < s; });
    return (at != end && at->slot == slot) ? at : nullptr;
}

int PoseRotations::size() const {
    if (!m_bones) return m_entries.size();
    int count = m_entries.size();
    for (int slot = 0; slot < m_bones->size(); ++slot) {
        if (m_bones->isIdentityInEveryFrame(slot) && !find(slot)) ++count;
    }
    return count;
}

const Matrix3* PoseRotations::getPointer(const std::string& boneName) const {
    static const Matrix3 identity = Matrix3::identity();
    const int slot = m_bones ? m_bones->slotOf(boneName) : -1;
    if (slot < 0) return nullptr;
    if (const Entry* e = find(slot)) return &e->rotation;
    return m_bones->isIdentityInEveryFrame(slot) ? &identity : nullptr;
}

const Matrix3& PoseRotations::operator[](const std::string& boneName) const {
    static const Matrix3 identity = Matrix3::identity();
    const Matrix3* r = getPointer(boneName);
    debugAssertM(r != nullptr, "Key not found");
    return r ? *r : identity;
}

MotionChannels MotionChannels::fromSkeleton(const SkeletonDescription& skeleton) {
    MotionChannels channels;
    channels.root.name = "root";
    channels.root.order = skeleton.rootOrder;
    channels.root.rotation = skeleton.rootFrame.rotation;
    for (int i = 0; i < skeleton.bones.size(); ++i) {
        const SkeletonBone& bone = skeleton.bones[i];
        Node node;
        node.name = bone.name;
        node.order = bone.order;
        node.rotation = bone.rotation;
        channels.byName.set(bone.name, node);
        channels.byId.set(bone.id, node);
    }
    return channels;
}

namespace {

// The integer part of a number read from a file, clamped to int.
int integerPart(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

std::unique_ptr<TextInput> openSource(const SkeletonSource& source) {
    TextInput::Options options;
    options.cppComments = false;
    options.cComments = true;
    options.otherCommentCharacter = '#';
    options.signedNumbers = true;
    if (source.isFile) {
        return std::unique_ptr<TextInput>(new TextInput(source.name, options));
    }
    return std::unique_ptr<TextInput>(new TextInput(TextInput::FROM_STRING, source.text, options));
}

// v normalised, scaled first so that neither a tiny nor a huge vector loses
// its direction to the square of its length in single precision; the zero
// vector stays zero.
Vector3 unitDirection(const Vector3& v) {
    const float largest = std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
    return largest > 0 ? (v / largest).direction() : Vector3(0, 0, 0);
}

const Vector3& unitAxis(int axis) {
    static const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    return axes[axis];
}

// The steps shared by every reader: the open text, the file name for
// messages, and the tokenizing words of the file formats.
class Reader {
public:
    explicit Reader(const SkeletonSource& source) : m_input(openSource(source)), ti(*m_input), file(source.name) {}

private:
    std::unique_ptr<TextInput> m_input;

public:
    TextInput& ti;
    std::string file;
    // The line of the last block name or value whose place nextLine recorded.
    int m_lastLine = 0;

    [[noreturn]] void fail(int line, const std::string& reason) const {
        throw SkeletonFileError(file, line, reason);
    }

    bool atEnd() { return ti.peek().type() == Token::END; }

    // Reads tokens up to the next ':' and returns the word after it.
    std::string readBlockName(const std::string& expected) {
        while (true) {
            Token t = ti.read();
            if (t.type() == Token::END) {
                fail(t.line(), "the text ends before the block \":" + expected + "\"");
            }
            if (t.type() == Token::SYMBOL && t.string() == ":") break;
        }
        nextLine();
        return ti.readSymbol();
    }

    // A block search that must find the block ":expected".
    void expectBlock(const std::string& expected) {
        const std::string found = readBlockName(expected);
        if (found != expected) {
            fail(m_lastLine, "expected the block \":" + expected + "\", found \":" + messageText(found) + "\"");
        }
    }

    // The line of the next token (where a value about to be read starts).
    int nextLine() { return m_lastLine = ti.peek().line(); }

    // Reads a number. One that is not finite as a float (1e39, 1e999) is
    // refused as the tokenizer refuses the words nan and inf: every value of
    // these files ends up in single precision.
    double readNumber() {
        const Token t = ti.peek();
        const double v = ti.readNumber();
        if (!(std::fabs(v) <= FLT_MAX)) fail(t.line(), "the number '" + messageText(t.string()) + "' is too large");
        return v;
    }

    // Refuses the bone that would be one more than SkeletonFiles::maxBones;
    // bones is how many the file gave before it, line where it starts.
    void checkBoneCount(int bones, int line) const {
        if (bones >= SkeletonFiles::maxBones) {
            fail(line, "the skeleton has more than " + std::to_string(SkeletonFiles::maxBones) + " bones");
        }
    }

    // Refuses the name of a bone, on line, longer than
    // SkeletonFiles::maxBoneNameLength.
    void checkBoneName(const std::string& name, int line) const {
        if (name.size() > static_cast<size_t>(SkeletonFiles::maxBoneNameLength)) {
            fail(line, "the bone name '" + messageText(name) + "' is longer than " +
                           std::to_string(SkeletonFiles::maxBoneNameLength) + " characters");
        }
    }

    // Refuses a skeleton in which what ("joint 'Neck'", ...) lies reach units
    // from the root along the bones, beyond SkeletonFiles::maxReach.
    void checkReach(double reach, int line, const std::string& what) const {
        if (!(reach <= SkeletonFiles::maxReach)) {
            fail(line, what + " lies more than " + format("%.0f", SkeletonFiles::maxReach) +
                           " units from the root along the bones");
        }
    }

    Vector3 readVector3() {
        const double x = readNumber();
        const double y = readNumber();
        const double z = readNumber();
        return Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    }
};

// --- ASF -------------------------------------------------------------------

class ASFReader : public Reader {
public:
    ASFReader(const SkeletonSource& source, bool allowSlide) : Reader(source), m_allowSlide(allowSlide) {}

    SkeletonDescription read() {
        expectBlock("version");
        readNumber();

        expectBlock("name");
        desc.name = ti.readSymbol();

        expectBlock("units");
        ti.readSymbol("mass");
        readNumber();
        ti.readSymbol("length");
        readNumber();
        ti.readSymbol("angle");
        // Any unit word but "deg" leaves the numbers as radians.
        const double angleFactor = (ti.readSymbol() == "deg") ? toRadians(1.0) : 1.0;

        expectBlock("documentation");

        expectBlock("root");
        readRoot(angleFactor);

        expectBlock("bonedata");
        while (ti.peek().type() == Token::SYMBOL && ti.peek().string() == "begin") {
            checkBoneCount(desc.bones.size(), ti.peek().line());
            desc.bones.append(readBone(angleFactor));
        }

        readHierarchy();
        linkAndPlace();
        return desc;
    }

private:
    bool m_allowSlide;
    SkeletonDescription desc;
    // The line of the hierarchy entry of each parent (ROOT_PARENT for the root).
    Table<int, int> m_entryLine;

    void readOrder(Array<int>& order) {
        ti.readSymbol("order");
        while (true) {
            Token t = ti.read();
            const std::string& s = t.string();
            int code = -1;
            if (t.type() == Token::SYMBOL) {
                if (s.size() >= 2 && (s[0] == 'R' || s[0] == 'T') && s[1] >= 'X' && s[1] <= 'Z') {
                    code = (s[0] == 'R' ? 0 : 3) + (s[1] - 'X');
                } else if (m_allowSlide && !s.empty() && s[0] == 'L') {
                    code = CHANNEL_SLIDE;
                }
            }
            if (code < 0) {
                ti.push(t);
                return;
            }
            order.append(code);
        }
    }

    void readRoot(double angleFactor) {
        readOrder(desc.rootOrder);
        ti.readSymbol("axis");
        ti.readSymbol();  // the root's axis order; the composition follows "order"
        ti.readSymbol("position");
        const Vector3 position = readVector3();
        ti.readSymbol("orientation");
        const Vector3 o = readVector3() * static_cast<float>(angleFactor);
        Matrix3 rotation = Matrix3::identity();
        for (int i = 0; i < desc.rootOrder.size(); ++i) {
            const int code = desc.rootOrder[i];
            if (code >= 0 && code <= 2) {
                rotation = Matrix3::fromAxisAngle(unitAxis(code), o[code]) * rotation;
            }
        }
        desc.rootFrame = CoordinateFrame(rotation, position);
    }

    void readDof(SkeletonBone* bone) {
        while (true) {
            Token t = ti.read();
            const std::string& s = t.string();
            const bool rotationOrTranslation = t.type() == Token::SYMBOL && s.size() >= 2 &&
                                               (s[0] == 'r' || s[0] == 't') && s[1] >= 'x' && s[1] <= 'z';
            const bool slide = m_allowSlide && t.type() == Token::SYMBOL && s == "l";
            if (!rotationOrTranslation && !slide) {
                ti.push(t);
                return;
            }
            if (slide) {
                bone->order.append(CHANNEL_SLIDE);
                continue;
            }
            if (s[0] != 'r') {
                const char* onlyRotations = m_allowSlide ? "ASF only has rotation (r) and sliding (l) joints"
                                                         : "Humanoid only support rotations joints";
                fail(t.line(), "bone '" + messageText(bone->name) + "': " + onlyRotations + "; the channel \"" +
                                   messageText(s) + "\" is a translation");
            }
            const int axis = s[1] - 'x';
            bone->limit.free[axis] = 1;
            bone->order.append(axis);
        }
    }

    void readLimits(SkeletonBone* bone, double angleFactor) {
        const int slideIndex = bone->order.findIndex(CHANNEL_SLIDE);
        int axisIndex = 0;
        for (int pair = 0;; ++pair) {
            Token t = ti.read();
            if (!(t.type() == Token::SYMBOL && t.string() == "(")) {
                ti.push(t);
                return;
            }
            const double low = readNumber();
            const double high = readNumber();
            if (pair == slideIndex) {
                // The slide's pair is a length, kept exactly as written.
                bone->limit.slideLo = static_cast<float>(low);
                bone->limit.slideHi = static_cast<float>(high);
            } else {
                while (axisIndex < 3 && bone->limit.free[axisIndex] == 0) ++axisIndex;
                if (axisIndex >= 3) {
                    fail(t.line(), "bone '" + messageText(bone->name) + "' has more \"limits\" pairs than free axes");
                }
                bone->limit.lo[axisIndex] = static_cast<float>(low * angleFactor);
                bone->limit.hi[axisIndex] = static_cast<float>(high * angleFactor);
                ++axisIndex;
            }
            ti.readSymbol(")");
        }
    }

    SkeletonBone readBone(double angleFactor) {
        const int beginLine = nextLine();
        ti.readSymbol("begin");
        SkeletonBone result;
        SkeletonBone* bone = &result;
        bone->line = beginLine;
        int keyLine = nextLine();
        std::string key = ti.readSymbol();
        while (key != "end") {
            if (key == "id") {
                bone->id = integerPart(readNumber());
            } else if (key == "name") {
                bone->line = nextLine();
                bone->name = ti.readSymbol();
                checkBoneName(bone->name, bone->line);
            } else if (key == "direction") {
                bone->direction = unitDirection(readVector3());
            } else if (key == "length") {
                // A length of 0 or less is kept: the body builders give such a
                // bone no part of its own.
                bone->length = static_cast<float>(readNumber() / SkeletonFiles::lengthDivisor);
            } else if (key == "axis") {
                const Vector3 a = readVector3() * static_cast<float>(angleFactor);
                bone->rotation = Matrix3::fromEulerAnglesZYX(a.z, a.y, a.x);
                ti.readSymbol();  // the axis order: the composition is always z, y, x
            } else if (key == "dof") {
                readDof(bone);
            } else if (key == "limits") {
                readLimits(bone, angleFactor);
            } else {
                fail(keyLine, "bone '" + messageText(bone->name) + "': Unknown symbol: '" + messageText(key) +
                                  "' (not a bone key)");
            }
            keyLine = nextLine();
            key = ti.readSymbol();
        }
        if (bone->length > 0 && bone->direction.isZero()) {
            fail(beginLine, "bone '" + messageText(bone->name) + "' has a length but its direction is 0 0 0");
        }
        return result;
    }

    struct HierarchyLine {
        Array<std::string> children;
        int line = 0;
    };

    Table<std::string, HierarchyLine> m_hierarchy;

    void readHierarchy() {
        expectBlock("hierarchy");
        ti.readSymbol("begin");
        Token t = peekHierarchyLine();
        while (t.string() != "end") {
            const Token parent = ti.read();
            HierarchyLine entry;
            entry.line = parent.line();
            while (ti.peek().line() == parent.line() && ti.peek().type() != Token::END) {
                entry.children.append(ti.readSymbol());
            }
            m_hierarchy.set(parent.string(), entry);
            t = peekHierarchyLine();
        }
    }

    Token peekHierarchyLine() {
        Token t = ti.peek();
        if (t.type() == Token::END) {
            fail(t.line(), "the text ends inside the hierarchy (no \"end\")");
        }
        if (t.type() != Token::SYMBOL) {
            fail(t.line(), "the hierarchy has a " + std::string(Token::typeName(t.type())) + " '" +
                               messageText(t.string()) + "' where a bone name was expected");
        }
        return t;
    }

    int boneNamed(const std::string& name, int line) const {
        const int index = desc.findBone(name);
        if (index < 0) fail(line, "the hierarchy names an unknown bone '" + messageText(name) + "'");
        return index;
    }

    std::string nodeName(int node) const { return node == SkeletonBone::ROOT_PARENT ? "root" : desc.bones[node].name; }

    // True when node is bone or lies below it along the parent links made so far.
    bool isAtOrBelow(int node, int bone) const {
        // The links may loop among bones no line hangs from the root: count the steps.
        for (int steps = 0; node >= 0 && steps <= desc.bones.size(); ++steps) {
            if (node == bone) return true;
            node = desc.bones[node].parent;
        }
        return false;
    }

    // Refuses child listed under parent on line when an earlier listing gave it
    // a parent already. Listed twice, a bone would be built once per path from
    // the root: two bones per level under both bones above them are 2^levels
    // paths.
    void refuseSecondListing(int child, int parent, int line) const {
        const std::string name = messageText(desc.bones[child].name);
        const int first = desc.bones[child].parent;
        if (isAtOrBelow(parent, child)) {
            fail(line, "the hierarchy is cyclic: bone '" + name + "' is its own ancestor");
        }
        if (first == parent) {
            fail(line, "the hierarchy lists bone '" + name + "' twice under '" + messageText(nodeName(parent)) + "'");
        }
        int firstLine = 0;
        m_entryLine.get(first, firstLine);
        fail(line, "bone '" + name + "' has a second parent in the hierarchy: '" + messageText(nodeName(parent)) +
                       "' here, '" + messageText(nodeName(first)) + "' on line " + std::to_string(firstLine));
    }

    void linkAndPlace() {
        // The lines in file order, so that of two listings of a bone the later is refused.
        typedef Table<std::string, HierarchyLine>::Entry Line;
        std::vector<const Line*> lines;
        for (Table<std::string, HierarchyLine>::Iterator it = m_hierarchy.begin(); it != m_hierarchy.end(); ++it) {
            lines.push_back(&*it);
        }
        std::sort(lines.begin(), lines.end(),
                  [](const Line* a, const Line* b) { return a->value.line < b->value.line; });
        std::vector<bool> listed(desc.bones.size(), false);
        for (const Line* it : lines) {
            const int parent = (it->key == "root") ? SkeletonBone::ROOT_PARENT : boneNamed(it->key, it->value.line);
            m_entryLine.set(parent, it->value.line);
            Array<int> children;
            for (int i = 0; i < it->value.children.size(); ++i) {
                const int child = boneNamed(it->value.children[i], it->value.line);
                if (listed[child]) refuseSecondListing(child, parent, it->value.line);
                listed[child] = true;
                children.append(child);
                desc.bones[child].parent = parent;
            }
            if (parent == SkeletonBone::ROOT_PARENT) {
                desc.rootChildren = children;
            } else {
                desc.bones[parent].children = children;
            }
        }
        computeBonePositions(desc, m_entryLine, *this);
    }

public:
    // Sets start and offset of every bone below the root, refusing a hierarchy
    // deeper than SkeletonFiles::maxDepth. Every bone is listed once at most,
    // so the walk meets each bone once and no loop.
    static void computeBonePositions(SkeletonDescription& d, const Table<int, int>& entryLine, const Reader& reader) {
        struct Frame {
            int node;      // bone index, or ROOT_PARENT
            int next;      // next child to visit
            double reach;  // from the root to the node's start, along the bones
        };
        Array<Frame> path;
        path.append(Frame{SkeletonBone::ROOT_PARENT, 0, 0.0});
        while (path.size() > 0) {
            Frame& top = path.last();
            const Array<int>& children =
                (top.node == SkeletonBone::ROOT_PARENT) ? d.rootChildren : d.bones[top.node].children;
            if (top.next >= children.size()) {
                path.pop();
                continue;
            }
            const int child = children[top.next++];
            Vector3 childOffset(0, 0, 0);
            Vector3 childStart = d.rootFrame.translation;
            if (top.node != SkeletonBone::ROOT_PARENT) {
                const SkeletonBone& b = d.bones[top.node];
                childOffset = b.direction * b.length;
                childStart = b.start + childOffset;
            }
            int line = 0;
            entryLine.get(top.node, line);
            if (path.size() > SkeletonFiles::maxDepth) {
                reader.fail(line, "the hierarchy is deeper than " + std::to_string(SkeletonFiles::maxDepth) +
                                      " bones");
            }
            const SkeletonBone& c = d.bones[child];
            const double childReach = top.reach + childOffset.length();
            reader.checkReach(childReach + (c.direction * c.length).length(), line,
                              "the end of bone '" + messageText(c.name) + "'");
            d.bones[child].offset = childOffset;
            d.bones[child].start = childStart;
            path.append(Frame{child, 0, childReach});
        }
    }
};

// --- BVH hierarchy -----------------------------------------------------------

class BVHReader : public Reader {
public:
    explicit BVHReader(const SkeletonSource& source) : Reader(source) {}

    SkeletonDescription read() {
        ti.readSymbol("HIERARCHY");
        desc.name = file;
        ti.readSymbol("ROOT");
        int counter = 1;
        SkeletonBone rootBone;
        readName(rootBone);
        rootBone.id = counter++;
        rootBone.parent = SkeletonBone::ROOT_PARENT;
        ti.readSymbol("{");
        // The ROOT's OFFSET places the skeleton, not a bone: it has no reach.
        ti.readSymbol("OFFSET");
        const Vector3 offset = readVector3();
        desc.rootFrame = CoordinateFrame(Matrix3::identity(), offset);
        rootBone.start = offset;
        rootBone.offset = Vector3(0, 0, 0);
        readChannels(desc.rootOrder);
        const int rootIndex = desc.bones.size();
        desc.bones.append(rootBone);
        m_startReach.append(0.0);

        readJoint(rootIndex, counter, true, 1);
        readMoreJoints(rootIndex, counter, 1);

        desc.rootChildren.append(rootIndex);
        setAllFree(desc.bones[rootIndex]);
        m_entryOrder.append(rootIndex);
        putInEntryOrder();
        return desc;
    }

private:
    SkeletonDescription desc;
    // Bone indices in the order the tables receive them (a joint after its children).
    Array<int> m_entryOrder;
    // Per bone index: how far its start lies from the root along the bones.
    Array<double> m_startReach;

    // The bone's name (the text of the next token, whatever its kind) and its line.
    void readName(SkeletonBone& bone) {
        const Token t = ti.read();
        if (t.type() == Token::END) fail(t.line(), "the text ends where a joint name was expected");
        checkBoneName(t.string(), t.line());
        bone.name = t.string();
        bone.line = t.line();
    }

    static void setAllFree(SkeletonBone& bone) {
        bone.limit.free[0] = bone.limit.free[1] = bone.limit.free[2] = 1;
    }

    // Reads an OFFSET that puts what ("joint 'Neck'", ...) at its length
    // beyond the place reach units from the root along the bones.
    Vector3 readOffset(double reach, const std::string& what) {
        ti.readSymbol("OFFSET");
        const int line = nextLine();
        const Vector3 offset = readVector3();
        checkReach(reach + offset.length(), line, what);
        return offset;
    }

    void readChannels(Array<int>& order) {
        ti.readSymbol("CHANNELS");
        const int count = integerPart(readNumber());
        for (int i = 0; i < count; ++i) {
            const Token t = ti.read();
            if (t.type() == Token::END) fail(t.line(), "the text ends inside a CHANNELS list");
            const std::string& s = t.string();
            if (s == "Xposition") {
                order.append(CHANNEL_TRANSLATE_X);
            } else if (s == "Yposition") {
                order.append(CHANNEL_TRANSLATE_Y);
            } else if (s == "Zposition") {
                order.append(CHANNEL_TRANSLATE_Z);
            } else if (s == "Xrotation") {
                order.append(CHANNEL_ROTATE_X);
            } else if (s == "Yrotation") {
                order.append(CHANNEL_ROTATE_Y);
            } else if (s == "Zrotation") {
                order.append(CHANNEL_ROTATE_Z);
            } else {
                fail(t.line(), "Unknown symbol: '" + messageText(s) + "' (not a channel)");
            }
        }
    }

    // Reads the joints that follow a first child, up to the closing brace.
    void readMoreJoints(int parent, int& counter, int depth) {
        Token t = ti.read();
        while (t.type() == Token::SYMBOL && t.string() == "JOINT") {
            ti.push(t);
            readJoint(parent, counter, false, depth);
            t = ti.read();
        }
        if (t.type() == Token::END) fail(t.line(), "the text ends before the closing '}' of '" + messageText(desc.bones[parent].name) + "'");
    }

    void readJoint(int parent, int& counter, bool first, int depth) {
        ti.readSymbol("JOINT");
        if (depth > SkeletonFiles::maxDepth) {
            fail(ti.peek().line(), "the hierarchy is deeper than " + std::to_string(SkeletonFiles::maxDepth) + " joints");
        }
        checkBoneCount(desc.bones.size(), ti.peek().line());
        SkeletonBone bone;
        readName(bone);
        bone.id = counter++;
        ti.readSymbol("{");
        const int index = desc.bones.size();
        desc.bones.append(bone);

        const Vector3 offset = readOffset(m_startReach[parent], "joint '" + messageText(bone.name) + "'");
        m_startReach.append(m_startReach[parent] + offset.length());
        desc.bones[index].offset = offset;
        desc.bones[index].start = desc.bones[parent].start + offset;
        if (first) {
            // A bone's direction and length come from its first child.
            desc.bones[parent].length = offset.length();
            desc.bones[parent].direction = offset.direction();
        }
        readChannels(desc.bones[index].order);

        const Token t = ti.read();
        if (t.type() == Token::SYMBOL && t.string() == "End") {
            ti.readSymbol("Site");
            ti.readSymbol("{");
            const Vector3 end = readOffset(m_startReach[index], "the End Site of '" + messageText(bone.name) + "'");
            desc.bones[index].length = end.length();
            desc.bones[index].direction = end.direction();
            ti.readSymbol("}");
            ti.readSymbol("}");
        } else {
            ti.push(t);
            readJoint(index, counter, true, depth + 1);
            readMoreJoints(index, counter, depth + 1);
        }
        desc.bones[parent].children.append(index);
        desc.bones[index].parent = parent;
        setAllFree(desc.bones[index]);
        m_entryOrder.append(index);
    }

    void putInEntryOrder() {
        Array<int> newIndex;
        newIndex.resize(desc.bones.size());
        for (int i = 0; i < m_entryOrder.size(); ++i) newIndex[m_entryOrder[i]] = i;
        Array<SkeletonBone> bones;
        for (int i = 0; i < m_entryOrder.size(); ++i) bones.append(desc.bones[m_entryOrder[i]]);
        for (int i = 0; i < bones.size(); ++i) {
            SkeletonBone& b = bones[i];
            if (b.parent >= 0) b.parent = newIndex[b.parent];
            for (int c = 0; c < b.children.size(); ++c) b.children[c] = newIndex[b.children[c]];
        }
        for (int c = 0; c < desc.rootChildren.size(); ++c) desc.rootChildren[c] = newIndex[desc.rootChildren[c]];
        desc.bones = bones;
    }
};

// --- Motions -------------------------------------------------------------------

class MotionReader : public Reader {
public:
    MotionReader(const SkeletonSource& source, const MotionChannels& channels)
        : Reader(source), m_channels(channels) {}

    MotionData readAMC() {
        MotionData motion;
        motion.frameTime = SkeletonFiles::amcFrameTime;
        expectBlock("FULLY");
        const double angleFactor = (readBlockName("DEGREES") == "DEGREES") ? toRadians(1.0) : 1.0;

        // Every bone a line may name, kept once for all the frames.
        const std::shared_ptr<PoseBones> bones = std::make_shared<PoseBones>();
        for (Table<std::string, MotionChannels::Node>::ConstIterator it = m_channels.byName.begin();
             it != m_channels.byName.end(); ++it) {
            bones->add(it->key, false);
        }
        while (!atEnd()) {
            readNumber();  // the frame number
            motion.frames.append(SkeletonPose());
            SkeletonPose& pose = motion.frames.last();
            pose.rotations = PoseRotations(bones);
            while (!atEnd() && ti.peek().type() != Token::NUMBER) {
                const Token nameToken = ti.read();
                const int line = nameToken.line();
                const std::string& boneName = nameToken.string();
                const bool isRoot = (boneName == "root");
                const MotionChannels::Node* node =
                    isRoot ? &m_channels.root : m_channels.byName.getPointer(boneName);
                if (!node) fail(line, "unknown bone '" + messageText(boneName) + "'");
                const Matrix3& C = node->rotation;
                Matrix3 R = Matrix3::identity();
                Vector3 T(0, 0, 0);
                int count = 0;
                while (ti.peek().line() == line && !atEnd() && count < node->order.size()) {
                    const double v = readNumber();
                    const int code = node->order[count++];
                    if (code >= 0 && code <= 2) {
                        R = Matrix3::fromAxisAngle(C * unitAxis(code), static_cast<float>(v * angleFactor)) * R;
                        if (isRoot && code == CHANNEL_ROTATE_Y) pose.yaw = v * angleFactor;
                    } else if (code >= 3 && code <= 5) {
                        T[code - 3] = static_cast<float>(v / SkeletonFiles::lengthDivisor);
                    } else {
                        fail(line, "bone '" + messageText(boneName) +
                                       "' has a sliding channel, which an AMC motion cannot drive");
                    }
                }
                if (!atEnd() && ti.peek().line() == line && ti.peek().type() == Token::NUMBER) {
                    // The surplus would be taken for the next frame's number.
                    fail(line, "more values than channels for '" + messageText(boneName) + "'");
                }
                if (isRoot) {
                    pose.root = CoordinateFrame(R, T);
                } else {
                    pose.rotations.setSlot(bones->slotOf(boneName), R);
                }
            }
            if (motion.frames.size() > SkeletonFiles::maxFrames) {
                fail(ti.peek().line(), "more than " + std::to_string(SkeletonFiles::maxFrames) + " frames");
            }
        }
        return motion;
    }

    MotionData readBVH() {
        MotionData motion;
        const double angleFactor = toRadians(1.0);  // BVH angles are always degrees
        while (ti.peek().string() != "MOTION") {
            if (atEnd()) fail(ti.peek().line(), "the text has no MOTION section");
            ti.read();
        }
        const int motionLine = ti.peek().line();
        ti.readSymbol("MOTION");
        ti.readSymbol("Frames");
        ti.readSymbol(":");
        const int frameCount = integerPart(readNumber());
        if (frameCount > SkeletonFiles::maxFrames) {
            fail(motionLine, "more than " + std::to_string(SkeletonFiles::maxFrames) + " frames");
        }
        ti.readSymbol("Frame");
        ti.readSymbol("Time");
        ti.readSymbol(":");
        const int frameTimeLine = nextLine();
        motion.frameTime = readNumber();
        if (!(motion.frameTime > 0) || !std::isfinite(motion.frameTime)) {
            fail(motionLine, "the Frame Time must be a positive number of seconds");
        }

        const int boneCount = m_channels.byId.size();
        Array<const MotionChannels::Node*> nodes;
        nodes.append(&m_channels.root);
        for (int id = 1; id <= boneCount; ++id) {
            const MotionChannels::Node* node = m_channels.byId.getPointer(id);
            if (!node) fail(motionLine, "the skeleton has no bone of id " + std::to_string(id));
            nodes.append(node);
        }
        if (static_cast<long long>(frameCount) * nodes.size() > SkeletonFiles::maxPoseEntries) {
            fail(motionLine, std::to_string(frameCount) + " frames of " + std::to_string(nodes.size()) +
                                 " bones are more than " + std::to_string(SkeletonFiles::maxPoseEntries) +
                                 " bone rotations");
        }
        // Frames of no channels read no values: the text backs their count
        // only with its lines, one a frame (the Frame Time's line counted
        // too, so that a last empty frame may go without its line break).
        int channelCount = 0;
        for (int b = 0; b < nodes.size(); ++b) channelCount += nodes[b]->order.size();
        if (channelCount == 0 && frameCount > 0) {
            while (!atEnd()) ti.read();
            const int lines = ti.peek().line() - frameTimeLine + 1;
            if (lines < frameCount) {
                fail(motionLine, std::to_string(frameCount) + " frames of no channels are more than the " +
                                     std::to_string(lines) + " lines from the Frame Time on");
            }
        }

        // The bones' names, kept once for all the frames. Of bones sharing a
        // name the last one's rotation is the name's, as a later entry of a
        // table replaces an earlier one; a bone without channels is the
        // identity in every frame and is stored in none.
        const std::shared_ptr<PoseBones> bones = std::make_shared<PoseBones>();
        Array<int> slots;
        slots.append(-1);  // the root node's rotation is the pose's root
        for (int b = 1; b < nodes.size(); ++b) slots.append(bones->add(nodes[b]->name, nodes[b]->order.size() == 0));
        Array<int> owner;
        owner.resize(bones->size());
        for (int b = 1; b < nodes.size(); ++b) owner[slots[b]] = b;
        // The nodes whose values are read, in file order, and how many of them each pose stores.
        Array<int> read;
        int stored = 0;
        for (int b = 0; b < nodes.size(); ++b) {
            if (nodes[b]->order.size() == 0) continue;
            read.append(b);
            if (b > 0 && owner[slots[b]] == b) ++stored;
        }
        // Frames of no channels are backed by their lines, counted above.
        if (channelCount == 0) motion.frames.reserve(frameCount);

        for (int f = 0; f < frameCount; ++f) {
            motion.frames.append(SkeletonPose());
            SkeletonPose& pose = motion.frames.last();
            pose.rotations = PoseRotations(bones);
            pose.rotations.reserve(stored);
            for (int k = 0; k < read.size(); ++k) {
                const int b = read[k];
                const MotionChannels::Node* node = nodes[b];
                Matrix3 R = Matrix3::identity();
                Vector3 T(0, 0, 0);
                for (int i = 0; i < node->order.size(); ++i) {
                    const int line = nextLine();
                    const double v = readNumber();
                    const int code = node->order[i];
                    if (code >= 0 && code <= 2) {
                        R = R * Matrix3::fromAxisAngle(unitAxis(code), static_cast<float>(v * angleFactor));
                        if (b == 0 && code == CHANNEL_ROTATE_Y) pose.yaw = v * angleFactor;
                    } else if (code >= 3 && code <= 5) {
                        T[code - 3] = static_cast<float>(v);
                    } else {
                        fail(line, "bone '" + messageText(node->name) +
                                       "' has a sliding channel, which a BVH motion cannot drive");
                    }
                }
                if (b == 0) {
                    pose.root = CoordinateFrame(R, T);
                } else if (owner[slots[b]] == b) {
                    pose.rotations.setSlot(slots[b], R);
                }
            }
        }
        return motion;
    }

private:
    const MotionChannels& m_channels;
};

}  // namespace

SkeletonDescription readASFSkeleton(const SkeletonSource& source, bool allowSlide) {
    ASFReader reader(source, allowSlide);
    return reader.read();
}

SkeletonDescription readBVHSkeleton(const SkeletonSource& source) {
    BVHReader reader(source);
    return reader.read();
}

MotionData readAMCMotion(const SkeletonSource& source, const MotionChannels& channels) {
    MotionReader reader(source, channels);
    return reader.readAMC();
}

MotionData readBVHMotion(const SkeletonSource& source, const MotionChannels& channels) {
    MotionReader reader(source, channels);
    return reader.readBVH();
}

}  // namespace vosk
