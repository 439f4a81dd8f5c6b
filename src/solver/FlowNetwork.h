#pragma once

#include <cstddef>
#include <vector>

namespace salesman::detail {

// Maximum flows between pairs of towns of one undirected network of fractional capacities
// (Dinic): the least cuts that the comb and blossom finders look for.
class FlowNetwork {
public:
    explicit FlowNetwork(int n);

    void AddRoad(int a, int b, double capacity);
    [[nodiscard]] std::size_t Arcs() const { return arcs_.size(); }

    // The capacity of the least cut between s and t; side marks the towns on the side of s.
    double MinCut(int s, int t, std::vector<char>& side);

private:
    struct Arc {
        int to;
        int next;  // the next arc from the same town
        double capacity;
        double flow;  // the arc paired with it (index ^ 1) carries the opposite
    };

    [[nodiscard]] double Residual(int arc) const;
    bool Levels(int s, int t);
    double Push(int u, int t, double limit);

    std::vector<Arc> arcs_;
    std::vector<int> first_;
    std::vector<int> level_;
    std::vector<int> next_;
    std::vector<int> queue_;
};

}  // namespace salesman::detail
