// The skins the program starts with: the standard skin the build drew,
// read from its folder. No other skin is selected yet.
//
// Kept apart from the composition: the skin colours and the layout's
// cascade name one colour twice.
//
// Core thread only.
#pragma once

class CoreModule;

// The skins module for slot 22, reading the built standard skin; built on
// first use and kept until the process ends, as the other modules are.
// Null when memory runs out.
CoreModule* StandardSkinsModule() noexcept;

// The folder the build wrote skin.ini and its images to.
const char* StandardSkinFolder() noexcept;
