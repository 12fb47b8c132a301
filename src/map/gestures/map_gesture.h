#pragma once

// A gesture of a map: one handler of the events the view routes to it, which acts on the
// view's camera through a MapGestureTarget. The view owns its gestures and switches each on or
// off (its `dragEnabled`, `wheelEnabled`, ... properties). A gesture that is off takes none of
// its events: its handler says so, and the view lets the event go on (to its taps, or to what
// lies under the map).
class MapGesture {
public:
    MapGesture(const MapGesture&) = delete;
    MapGesture& operator=(const MapGesture&) = delete;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

protected:
    MapGesture() = default;
    ~MapGesture() = default;

private:
    bool enabled_ = true;
};
