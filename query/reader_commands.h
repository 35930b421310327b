// The commands for readers: `read` (passages) and `find` (words, phrases,
// Strong's numbers), and the Strong's form of `number`.
#pragma once

#include <string>
#include <vector>

#include "query/command_context.h"

namespace query {

// read [--numbers] [--part N] REF...: each verse of the passages on a line
// of its own, its reference (or number) then its text.
bool CommandRead(Context& ctx, const std::vector<std::string>& args);

// find [--part N] [--text] [--count] [--in REF]... PATTERN...
bool CommandFind(Context& ctx, const std::vector<std::string>& args);

// The numbered list of a Strong's number given as "H430" or "G26": false
// when `text` is not one. H is the first section, G the second.
bool StrongsNumberArgument(const std::string& text, std::uint16_t* number, std::uint16_t* section);

}  // namespace query
