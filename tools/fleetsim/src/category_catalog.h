#pragma once

#include <string>
#include <vector>

#include "category_profile.h"

// The twenty device categories, each with its movement and tracker profile.
class CategoryCatalog {
public:
    static const std::vector<CategoryProfile>& all();
    static const CategoryProfile& find(const std::string& value);
    // Categories drawn for devices beyond the first twenty: the common fleet vehicles.
    static const std::vector<std::string>& common();
};
