#include "core/LogCategories.h"

// Off below warnings unless the rules switch them on.
Q_LOGGING_CATEGORY(lcPlatform, "kestova.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCore, "kestova.core", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSecurity, "kestova.security", QtWarningMsg)
Q_LOGGING_CATEGORY(lcComms, "kestova.comms", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAlarms, "kestova.alarms", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLogging, "kestova.logging", QtWarningMsg)
Q_LOGGING_CATEGORY(lcThumbnails, "kestova.thumbnails", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTrends, "kestova.trends", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAstrel, "kestova.astrel", QtWarningMsg)
Q_LOGGING_CATEGORY(lcProfilers, "kestova.profilers", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "kestova.app", QtWarningMsg)
