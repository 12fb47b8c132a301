#include "ui/view_settings.h"

#include <QSettings>
#include <algorithm>
#include <memory>

namespace {
const QString kCompactKey = QStringLiteral("view/compact");
const QString kSortKey = QStringLiteral("fleet/sort");
const QString kWidthKey = QStringLiteral("fleet/paneWidth");
const QString kCollapsedKey = QStringLiteral("fleet/paneCollapsed");
// The sort orders of the fleet pane: name, status, last update, speed.
constexpr int kSortCount = 4;

std::unique_ptr<QSettings> open(const QString& fileName) {
    if (fileName.isEmpty()) return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(fileName, QSettings::IniFormat);
}

// A stored value of the type asked for, or the default when it is missing or not of it.
bool readBool(QSettings& s, const QString& key, bool fallback) {
    const QVariant v = s.value(key);
    if (!v.isValid()) return fallback;
    const QString text = v.toString().trimmed().toLower();
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    return fallback;
}

int readInt(QSettings& s, const QString& key, int fallback) {
    bool ok = false;
    const int value = s.value(key).toString().toInt(&ok);
    return ok ? value : fallback;
}
}  // namespace

ViewSettings::ViewSettings(QString fileName, QObject* parent)
    : QObject(parent), fileName_(std::move(fileName)) {
    auto s = open(fileName_);
    compact_ = readBool(*s, kCompactKey, false);
    fleetSort_ = readInt(*s, kSortKey, 0);
    if (fleetSort_ < 0 || fleetSort_ >= kSortCount) fleetSort_ = 0;
    paneWidth_ =
        std::clamp(readInt(*s, kWidthKey, kDefaultPaneWidth), kMinPaneWidth, kMaxPaneWidth);
    paneCollapsed_ = readBool(*s, kCollapsedKey, false);
}

void ViewSettings::store(const QString& key, const QVariant& value) {
    auto s = open(fileName_);
    s->setValue(key, value);
}

void ViewSettings::setCompactView(bool on) {
    if (compact_ == on) return;
    compact_ = on;
    store(kCompactKey, on);
    emit compactViewChanged();
}

void ViewSettings::setFleetSort(int sort) {
    if (sort < 0 || sort >= kSortCount || sort == fleetSort_) return;
    fleetSort_ = sort;
    store(kSortKey, sort);
    emit fleetSortChanged();
}

void ViewSettings::setPaneWidth(int width) {
    width = std::clamp(width, kMinPaneWidth, kMaxPaneWidth);
    if (width == paneWidth_) return;
    paneWidth_ = width;
    store(kWidthKey, width);
    emit paneWidthChanged();
}

void ViewSettings::setPaneCollapsed(bool on) {
    if (paneCollapsed_ == on) return;
    paneCollapsed_ = on;
    store(kCollapsedKey, on);
    emit paneCollapsedChanged();
}

bool ViewSettings::isConsole(double windowWidth) const {
    return !compact_ && windowWidth >= kConsoleMinWidth;
}
