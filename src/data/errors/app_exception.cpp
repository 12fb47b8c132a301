#include "data/errors/app_exception.h"

AppException::AppException(QString message, QString detail)
    : message_(std::move(message)), detail_(std::move(detail)), what_(message_.toStdString()) {}
