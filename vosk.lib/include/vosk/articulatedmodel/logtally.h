// LogTally: the lines that reading one file would write to the log again and
// again (one oddity in many records), each kind kept once and written with
// the number of times it came up, so the log stays a few lines long however
// many records repeat it. The 3DS reader and the 3DS model conversion keep
// one per file.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "G3D/stringutils.h"

class LogTally {
public:
    // Notes line as one of the kind named key. Lines of one kind may differ
    // in their details (a byte offset); the first is the one written.
    void add(const std::string& key, const std::string& line) {
        const auto found = m_index.find(key);
        if (found == m_index.end()) {
            m_index.emplace(key, m_kinds.size());
            m_kinds.push_back(Kind{line, 1, true});
            return;
        }
        Kind& kind = m_kinds[found->second];
        ++kind.count;
        kind.allSame = kind.allSame && line == kind.line;
    }

    // Calls write with each kind's line, in the order the kinds first came
    // up, then forgets them. A kind met once gives its line as it came; one
    // met N times its line with " (N times)" when every line was the same,
    // else " (and N - 1 more like it)", placed before the line's final
    // '\n' when it has one.
    template <class Write>
    void writeEach(Write&& write) {
        for (const Kind& kind : m_kinds) {
            if (kind.count == 1) {
                write(kind.line);
                continue;
            }
            const bool newline = !kind.line.empty() && kind.line.back() == '\n';
            const std::string text = newline ? kind.line.substr(0, kind.line.size() - 1) : kind.line;
            const std::string count = kind.allSame ? G3D::format(" (%d times)", kind.count)
                                                   : G3D::format(" (and %d more like it)", kind.count - 1);
            write(text + count + (newline ? "\n" : ""));
        }
        clear();
    }

    void clear() {
        m_index.clear();
        m_kinds.clear();
    }

private:
    struct Kind {
        std::string line;
        int count;
        bool allSame;
    };
    std::unordered_map<std::string, size_t> m_index;
    std::vector<Kind> m_kinds;
};
