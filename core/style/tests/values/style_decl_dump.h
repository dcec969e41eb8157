// Test support: typed declarations written one a line by kind, as the value
// data files hold them.
#pragma once

#include <string>

class StyleDecl;
class StyleDeclList;

std::string DumpStyleDecl(const StyleDecl* decl);
std::string DumpStyleDecls(const StyleDeclList* list);
