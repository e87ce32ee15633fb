// The sorted insertion worked out on a copy of the lines, for comparison with what the tree did:
// the binary search among the sibling lines step by step as the adding operations define it,
// written apart from the tree's own search.
#pragma once

#include "content_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace content_test {

struct ModelLine {
    int level;
    std::string text;
    bool operator==(const ModelLine& o) const { return level == o.level && text == o.text; }
};
using Model = std::vector<ModelLine>;

inline Model Snapshot(HWND tree) {
    Model m;
    const int32_t count = GetTreeInstance(tree)->content.lineCount;
    for (int32_t i = 0; i < count; ++i) {
        const char* t = GetLineText(tree, i);
        m.push_back({LineLevel(GetLineEntry(tree, i)), t ? t : ""});
    }
    return m;
}

inline int32_t ModelSubtreeEnd(const Model& m, int32_t q) {
    int32_t i = q + 1;
    while (i < (int32_t)m.size() && m[i].level > m[q].level)
        ++i;
    return i;
}

struct RefPosition {
    int32_t found; // line, -1 for none
    int32_t mid;
    int before;
};

inline RefPosition RefFindSortedPosition(const Model& m, int32_t lo, int32_t hi, int level,
                                         const std::string& text) {
    RefPosition p{-1, lo, 0};
    if (m.empty() || hi < lo) return p;
    int32_t mid = lo;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        const bool apart = lo != hi;
        if (apart) {
            // back line by line to a sibling, passing lo if need be
            while (m[mid].level != level) {
                --mid;
                if (mid < 0) {
                    ADD_FAILURE() << "no line of level " << level << " at or before the middle";
                    return p;
                }
            }
        }
        p.found = mid;
        const int r = lstrcmpiA(text.c_str(), m[mid].text.c_str());
        if (r < 0) {
            hi = mid - 1;
            if (apart)
                while (hi > lo && m[hi].level != level)
                    --hi;
            p.before = 1;
        } else if (r > 0) {
            lo = mid + 1;
            if (apart)
                while (lo < hi && m[lo].level != level)
                    ++lo;
            p.before = 0;
        } else {
            break;
        }
    }
    p.mid = mid;
    return p;
}

// One definition of a sorted insertion in sorted order; made: the tree gave it a node.
struct RefCopy {
    std::string text;
    bool made;
    bool operator<(const RefCopy& o) const {
        return text != o.text ? text < o.text : made < o.made;
    }
};

// The lines after a sorted insertion of copies (already in sorted order) under the parent on
// parentLine (-1: root level). The insertion stops at the first copy that got no node.
inline Model RefAddSorted(Model m, int32_t parentLine, const std::vector<RefCopy>& copies) {
    const int level = parentLine >= 0 ? m[parentLine].level + 1 : 0;
    const int32_t end = parentLine >= 0 ? ModelSubtreeEnd(m, parentLine) : (int32_t)m.size();
    auto lastChild = [&]() {
        const int32_t stop = parentLine >= 0 ? ModelSubtreeEnd(m, parentLine) : (int32_t)m.size();
        int32_t last = -1;
        for (int32_t i = parentLine + 1; i < stop; ++i)
            if (m[i].level == level) last = i;
        return last;
    };
    if (lastChild() == -1) {
        int32_t at = end;
        for (const RefCopy& c : copies) {
            if (!c.made) break;
            m.insert(m.begin() + at++, {level, c.text});
        }
        return m;
    }
    int32_t lo = parentLine + 1;
    for (const RefCopy& c : copies) {
        if (!c.made) break;
        const RefPosition p = RefFindSortedPosition(m, lo, lastChild(), level, c.text);
        const int32_t at = p.before ? p.found : ModelSubtreeEnd(m, p.found);
        m.insert(m.begin() + at, {level, c.text});
        lo = p.mid + 1;
    }
    return m;
}

// Every outcome the insertion may have: copies with equal texts come out of the sort in no
// defined order, so each order of each run of equal texts is one outcome. Empty when there are
// more than limit of them.
inline std::vector<Model> RefSortedOutcomes(const Model& before, int32_t parentLine,
                                            std::vector<RefCopy> copies, size_t limit) {
    auto less = [](const RefCopy& a, const RefCopy& b) {
        return lstrcmpiA(a.text.c_str(), b.text.c_str()) < 0;
    };
    std::stable_sort(copies.begin(), copies.end(), less);
    std::vector<std::pair<size_t, size_t>> runs; // [first, end) of equal texts
    size_t combinations = 1;
    for (size_t i = 0; i < copies.size();) {
        size_t j = i + 1;
        while (j < copies.size() && !less(copies[i], copies[j]))
            ++j;
        std::sort(copies.begin() + (long)i, copies.begin() + (long)j);
        for (size_t k = 2; k <= j - i && combinations <= limit; ++k)
            combinations *= k;
        if (j - i > 1) runs.push_back({i, j});
        i = j;
    }
    std::vector<Model> out;
    if (combinations > limit) return out;
    for (;;) {
        out.push_back(RefAddSorted(before, parentLine, copies));
        // the next order: like counting, the first run that has one left steps on
        size_t r = 0;
        for (; r < runs.size(); ++r)
            if (std::next_permutation(copies.begin() + (long)runs[r].first,
                                      copies.begin() + (long)runs[r].second))
                break;
        if (r == runs.size()) return out;
    }
}

} // namespace content_test
