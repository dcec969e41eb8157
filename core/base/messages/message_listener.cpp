/*
 * Gives the listener interface's virtual destructor its one out-of-line definition.
 */
#include "core/base/messages/message_listener.h"

MessageListener::~MessageListener() = default;
