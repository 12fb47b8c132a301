#include "data/utils/device_utils.h"

#include "data/models/device_model.h"
#include "data/models/position_model.h"

StatusColor getDeviceStatusColor(const DeviceModel& device, const PositionModel* position) {
    if (position == nullptr) return StatusColor::grey;
    switch (device.status) {
        case Status::online: {
            const bool ignition = position->attributes.ignition;
            const std::optional<bool>& motion = position->attributes.motion;
            const double speed = position->speed;
            // Moving and still can both hold, so the order of the tests below decides: speed 0.3
            // without a motion value is green with ignition on but red with it off.
            const bool moving = (motion && *motion) || speed > 0;
            const bool still = (motion && !*motion) || speed <= 0.5;
            if (ignition && moving) return StatusColor::green;
            if (ignition && still) return StatusColor::amber;
            if (!ignition && still) return StatusColor::red;
            if (!ignition && moving) return StatusColor::indigo;
            return StatusColor::grey;
        }
        case Status::offline:
            return StatusColor::blue;
        case Status::unknown:
            return StatusColor::grey;
    }
    return StatusColor::grey;
}

QString contactText(const DeviceModel& device) {
    const auto& contact = device.contact;
    if (contact.is_string()) return QString::fromStdString(contact.get<std::string>()).trimmed();
    if (contact.is_number() || contact.is_boolean()) return QString::fromStdString(contact.dump());
    return {};
}
