#pragma once

#include <QTranslator>

// The Spanish of the few Qt texts that the system's catalogue leaves untranslated and Velmo's
// screens show: the Qt Quick file dialog's "File name" and "Filter" (Qt 6.4's qtdeclarative
// Spanish catalogue has neither). Installed before Qt's own catalogue, so that one wins where
// it has a text.
class ToolkitTextFallback : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }
};
