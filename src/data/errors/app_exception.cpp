/*
 * Holds the message twice, since what() needs bytes that live as long as the exception.
 */
#include "data/errors/app_exception.h"

AppException::AppException(QString message)
    : message_(std::move(message)), what_(message_.toStdString()) {}
