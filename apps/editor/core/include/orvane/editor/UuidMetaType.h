#pragma once

// orvane::Uuid as a Qt meta-type, so identifiers travel in signals, queued
// connections, QVariant and item-view roles. Declared here once for the whole
// editor: every editor header whose signals or roles carry a Uuid includes this one.

#include <QMetaType>

#include <orvane/core/Uuid.h>

Q_DECLARE_METATYPE(orvane::Uuid)
