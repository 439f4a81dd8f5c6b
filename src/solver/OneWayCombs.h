#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Combs.h"
#include "SubtourCuts.h"

namespace salesman::detail {

// Combs of a one-way table of `towns` towns, for the linear programme on its twin table (town i's
// twin is i + towns, every twin road fixed in; see TwinTownSearch). Folding the twin roads,
// which are always taken, the support becomes a symmetric one on the towns themselves: the
// roads between a and b weigh x(a -> b) + x(b -> a), a round trip of the one-way table giving a
// symmetric round trip there. Every comb of that symmetric support (blossoms, combs of whole
// paths, broken blossoms, odd cuts) is valid for the one-way table: the roads inside a set T
// count x of the roads in either direction between towns of T. Lifted back, each set T
// becomes T with its twins, whose twin roads add |T| inside it, so the limit grows by the
// towns of the handle and of the teeth. These combs are mostly out of reach of the finders on
// the twin table, where a twin road at 1 looks like a tooth of its own. Combs whose teeth of
// two towns share a town are left out: lifted, their teeth of four towns would share towns.
// Every set ascending, the teeth in order. Below the root (root = false) only the broken
// blossoms are sought, the cheapest; the exact finders, at most `most` combs each, and the odd
// cuts run at the root. poll(work) ends the exact finders early when it returns true.
std::vector<Comb> OneWayCombs(int towns, const std::vector<SupportRoad>& support, bool root,
                              double tolerance, std::size_t most,
                              const std::function<bool(std::uint64_t)>& poll);

}  // namespace salesman::detail
