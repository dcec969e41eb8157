// CopyHostEntry: a host entry made self-contained inside a caller's buffer,
// so that a look-up thread can hand its result to the core thread. The record
// comes first, then the name, the alias pointers, the aliases, the address
// pointers and the addresses, each piece on the record's pointer alignment.
#pragma once

#include <cstdint>

#include "wince/winsock.h"

// 1 when the whole entry was copied; 0 otherwise, when the record is not to
// be read (nothing is written for a null buffer or source, or a size not
// above the record's). Addresses whose first byte is 0 are left out. Never
// writes at or past buffer + size; allocates nothing. The buffer must be
// aligned as the record is.
int CopyHostEntry(void* buffer, uint32_t size, const wince::hostent* source);
