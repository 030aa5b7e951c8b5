// Orders map indices for the lobby's per-map counters: map groups (one tab
// each: 0..21, 22..40, 41 and above) keep their own entries, busiest map
// first, equal counts in catalogue order.
#pragma once

#include <vector>

class RoomComparer {
public:
    explicit RoomComparer(std::vector<int> counts) : plcounts(std::move(counts)) {}

    static int group(int index) { return index <= 21 ? 0 : index <= 40 ? 1 : 2; }
    static int groupStart(int index) { return index <= 21 ? 0 : index <= 40 ? 22 : 41; }

    // True when map a comes before map b.
    bool operator()(int a, int b) const {
        if (group(a) != group(b)) return group(a) < group(b);
        const int ca = count(a), cb = count(b);
        if (ca != cb) return ca > cb;
        return a < b;
    }

    std::vector<int> plcounts;  // kept spelling

private:
    int count(int i) const { return i >= 0 && i < static_cast<int>(plcounts.size()) ? plcounts[i] : 0; }
};
