#pragma once

#include <vector>

#include "city.h"

// The Mexican cities of the simulated fleet.
class CityCatalog {
public:
    static const std::vector<City>& all();
    // Indexes into all() of the cities on the coast (boats and ships work there).
    static const std::vector<int>& coastal();
};
