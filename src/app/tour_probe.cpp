#include "app/tour_probe.h"

#include <QtQml/qqml.h>
#include <QLocalSocket>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>

#include "ui/contrast_check.h"

namespace {

// Every item under `root`, in tree order.
void eachItem(QQuickItem* root, const std::function<void(QQuickItem*)>& visit) {
    visit(root);
    for (QQuickItem* child : root->childItems()) eachItem(child, visit);
}

}  // namespace

TourProbe::TourProbe(QQuickWindow* window, const QString& socketPath, QObject* parent)
    : QObject(parent), window_(window) {
    QLocalServer::removeServer(socketPath);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPath)) {
        qWarning().noquote() << "velmo: tour probe cannot listen on" << socketPath << ":"
                             << server_.errorString();
        return;
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
}

void TourProbe::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        while (socket->canReadLine()) {
            const QString line = QString::fromUtf8(socket->readLine()).trimmed();
            socket->write((answer(line) + u'\n').toUtf8());
        }
    });
}

QRectF TourProbe::shownRect(QQuickItem* item) const {
    if (!window_ || !item->isVisible() || item->width() <= 0 || item->height() <= 0) return {};
    qreal opacity = 1;
    for (QQuickItem* up = item; up; up = up->parentItem()) opacity *= up->opacity();
    if (opacity <= 0.01) return {};
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->clip()) rect &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    rect &= QRectF(0, 0, window_->width(), window_->height());
    return rect.isEmpty() ? QRectF() : rect;
}

QString TourProbe::deviceRect(const QRectF& rect) const {
    const qreal ratio = window_->devicePixelRatio();
    const QPoint origin = window_->mapToGlobal(QPoint(0, 0));
    const QRect r = QRectF((origin.x() + rect.x()) * ratio, (origin.y() + rect.y()) * ratio,
                           rect.width() * ratio, rect.height() * ratio)
                        .toAlignedRect();
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString TourProbe::answer(const QString& request) const {
    if (!window_) return QStringLiteral("none");
    const QStringList words = request.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("?");
    const QString verb = words.first();
    if ((verb == QLatin1String("find") || verb == QLatin1String("count")) && words.size() >= 2) {
        // "outer/inner": the first shown item named inner under the item named outer.
        const QStringList path = words.at(1).split(u'/');
        const int wanted = words.size() > 2 ? words.at(2).toInt() : 0;
        int seen = 0;
        QRectF found;
        // From the window's root, so that the popups' items (in its overlay) are found too.
        QQuickItem* top = window_->contentItem();
        if (top->parentItem()) top = top->parentItem();
        eachItem(top, [&](QQuickItem* item) {
            if (item->objectName() != path.first()) return;
            QQuickItem* target = item;
            for (const QString& inner : path.mid(1)) {
                QQuickItem* next = nullptr;
                eachItem(target, [&](QQuickItem* below) {
                    if (!next && below != target && below->objectName() == inner &&
                        !shownRect(below).isEmpty())
                        next = below;
                });
                target = next;
                if (!target) return;
            }
            const QRectF rect = shownRect(target);
            if (rect.isEmpty()) return;
            if (seen++ == wanted) found = rect;
        });
        if (verb == QLatin1String("count")) return QString::number(seen);
        return found.isEmpty() ? QStringLiteral("none") : deviceRect(found);
    }
    if (verb == QLatin1String("focus")) {
        // The names from the window down to the item that has the keyboard focus.
        QStringList names;
        for (QQuickItem* item = window_->activeFocusItem(); item; item = item->parentItem())
            if (!item->objectName().isEmpty()) names.prepend(item->objectName());
        return names.isEmpty() ? QStringLiteral("none") : names.join(u'/');
    }
    if (verb == QLatin1String("checks")) {
        QStringList lines;
        // Under a modal dialog's or drawer's scrim the screen behind is not there to be read:
        // only what the popups show is measured then.
        QQuickItem* overlay = nullptr;
        for (QQuickItem* child : window_->contentItem()->childItems())
            if (child->inherits("QQuickOverlay")) overlay = child;
        bool dimmed = false;
        if (overlay) {
            for (QQuickItem* child : overlay->childItems()) {
                if (child->isVisible() && child->opacity() > 0.01 &&
                    !child->inherits("QQuickPopupItem") && child->width() >= overlay->width() - 1 &&
                    child->height() >= overlay->height() - 1)
                    dimmed = true;
            }
        }
        const auto inOverlay = [overlay](QQuickItem* item) {
            for (QQuickItem* up = item; up; up = up->parentItem())
                if (up == overlay) return true;
            return false;
        };
        eachItem(window_->contentItem(), [&](QQuickItem* item) {
            const auto* check = qobject_cast<ContrastCheck*>(
                qmlAttachedPropertiesObject<ContrastCheck>(item, false));
            if (!check || check->kind() == ContrastCheck::None || !item->isEnabled()) return;
            if (dimmed && !inOverlay(item)) return;
            const QRectF rect = shownRect(item);
            // Only what is shown whole is measured: a text cut by a scrolled list's edge is
            // checked where it is shown whole.
            const QRectF whole = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (rect.isEmpty() ||
                rect.width() * rect.height() < 0.9 * whole.width() * whole.height())
                return;
            QString label = item->objectName();
            if (label.isEmpty()) label = item->property("text").toString().left(40);
            if (label.isEmpty()) label = QString::fromLatin1(item->metaObject()->className());
            label.replace(u'\n', u' ');
            lines << QStringLiteral("%1 %2 %3")
                         .arg(check->kind() == ContrastCheck::Symbol ? QStringLiteral("symbol")
                                                                     : QStringLiteral("text"),
                              deviceRect(rect), label);
        });
        lines << QStringLiteral("end");
        return lines.join(u'\n');
    }
    return QStringLiteral("?");
}
