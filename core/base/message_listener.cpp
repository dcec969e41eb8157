/*
 * Defines the listener's destructor out of line, with the default behaviour.
 */
#include "core/base/message_listener.h"

MessageListener::~MessageListener() = default;
