#pragma once

#include <QObject>
#include <QQmlApplicationEngine>
#include <QSettings>
#include <memory>

class Navigator;
class QmlScreenHost;
class ServiceContainer;
class QQuickWindow;
class WindowPlacement;

// The root of the user interface: the window with its theme and title, the page area where
// the navigator stacks screens, and the toast overlay. It opens the first route.
class MyApp : public QObject {
    Q_OBJECT
public:
    explicit MyApp(ServiceContainer& container, QObject* parent = nullptr);
    ~MyApp() override;

    // Loads the window, shows it where it was last left and opens `firstRoute` ("/", or
    // "/server" when no server is configured). Returns false when the window cannot be built.
    bool start(const QString& firstRoute = QStringLiteral("/"));

    // Brings the window to the front (another start of the program asked for it).
    void bringToFront();

    QQuickWindow* window() const { return window_; }
    Navigator* navigator() const { return navigator_.get(); }

signals:
    void firstFrameDrawn();

private:
    // Back to the home map (when it is on the route stack) and the window to the front.
    void showHomeMap();

    ServiceContainer& container_;
    QQmlApplicationEngine engine_;
    QQuickWindow* window_ = nullptr;
    std::unique_ptr<QmlScreenHost> host_;
    std::unique_ptr<Navigator> navigator_;
    QSettings settings_;
    std::unique_ptr<WindowPlacement> placement_;
    bool firstFrame_ = true;
};
