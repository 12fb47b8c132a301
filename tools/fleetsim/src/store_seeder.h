#pragma once

class Fleet;
class Store;

// Gives every account a few geofences around places its devices visit (linked to those
// devices) and a few notification rules, so that a fresh server has something to show.
class StoreSeeder {
public:
    static void seed(Store& store, const Fleet& fleet);
};
