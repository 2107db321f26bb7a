// LogTally: the lines that reading one file would write to the log again and
// again (one oddity in many records), each kind kept once and written with
// the number of times it came up, so the log stays a few lines long however
// many records repeat it. Every reader and the game fold their repeated
// lines through it; each chooses how a count is worded.
// Not a class of G3D's own: kept in this layer, beside Log, so that every
// reader can reach it.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "G3D/stringutils.h"

namespace G3D {

class LogTally {
public:
    // One kind of line: the first that came up, how many times the kind came
    // up, and whether every line of it was the same.
    struct Kind {
        std::string line;
        int count;
        bool allSame;
    };
    // The line written for a kind.
    using Wording = std::function<std::string(const Kind&)>;

    // The usual wording: a kind met once gives its line as it came; one met N
    // times its line with " (N times)" when every line was the same, else
    // " (and N - 1 more like it)", placed before the line's final '\n' when
    // it has one.
    static std::string withCount(const Kind& kind) {
        if (kind.count == 1) return kind.line;
        const bool newline = !kind.line.empty() && kind.line.back() == '\n';
        const std::string text = newline ? kind.line.substr(0, kind.line.size() - 1) : kind.line;
        const std::string count = kind.allSame ? format(" (%d times)", kind.count)
                                               : format(" (and %d more like it)", kind.count - 1);
        return text + count + (newline ? "\n" : "");
    }

    explicit LogTally(Wording wording = withCount) : m_wording(std::move(wording)) {}

    // Notes line times times as one of the kind named key. Lines of one kind
    // may differ in their details (a byte offset); the first is the one kept.
    void add(const std::string& key, const std::string& line, int times = 1) {
        const auto found = m_index.find(key);
        if (found == m_index.end()) {
            m_index.emplace(key, m_kinds.size());
            m_kinds.push_back(Kind{line, times, true});
            return;
        }
        Kind& kind = m_kinds[found->second];
        kind.count += times;
        kind.allSame = kind.allSame && line == kind.line;
    }

    // Calls write with each kind's line as the wording gives it, in the order
    // the kinds first came up, then forgets them.
    template <class Write>
    void writeEach(Write&& write) {
        for (const Kind& kind : m_kinds) write(m_wording(kind));
        clear();
    }

    void clear() {
        m_index.clear();
        m_kinds.clear();
    }

private:
    Wording m_wording;
    std::unordered_map<std::string, size_t> m_index;
    std::vector<Kind> m_kinds;
};

}  // namespace G3D
