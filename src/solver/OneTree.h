#pragma once

#include <utility>
#include <vector>

#include "RoadStates.h"

namespace salesman::detail {

// A 1-tree of n towns: a spanning tree of towns 1..n-1 and two roads from town 0.
struct Tree {
    bool feasible = false;
    double value = 0.0;  // Lagrangian bound at the penalties used
    std::vector<int> degree;
    std::vector<int> parent;      // tree road of every town but 0 and 1, -1 for town 1
    int first = -1, second = -1;  // the two roads of town 0
};

// Builds minimum 1-trees (Prim) with its working arrays kept from one tree to the next.
class OneTreeBuilder {
public:
    explicit OneTreeBuilder(int n);

    // The minimum 1-tree for the penalties pi under the road weights (row-major, n x n; the
    // value less offset), fixed roads always in, roads left out never. With roads (per town,
    // the roads still in play, both ways) the Prim reads only those; empty: every road.
    void Build(const std::vector<double>& pi, const std::vector<double>& weight, double offset,
               const RoadStates& states, const std::vector<std::vector<int>>& roads, Tree& tree);

private:
    bool SparseTree(const std::vector<double>& pi, const std::vector<double>& weight,
                    const RoadStates& states, const std::vector<std::vector<int>>& roads,
                    Tree& tree, double& total);

    int n_;
    std::vector<double> key_;
    std::vector<int> from_;
    std::vector<int> rest_;        // towns not yet in the tree
    std::vector<double> restKey_;  // their keys, for the sparse Prim
    std::vector<int> place_;       // where each town stands in rest_
};

// The roads of a tree: every town but 0 and 1 to its parent, and the two of town 0.
void TreeRoadList(const Tree& tree, std::vector<std::pair<int, int>>& roads);

}  // namespace salesman::detail
