#pragma once

#include "usd/layer/text_scanner.hpp"
#include "usd/value.hpp"

namespace kestrune::usd {

/// Reads a value of an attribute that is declared as `type`, or `None`.
Result<Value> read_text_value(TextScanner& in, ValueType type);

/// Reads a metadata value, whose type only its spelling shows. All but one number, flag or text is `Scalar::Other`.
Result<Value> read_untyped_text_value(TextScanner& in);

}  // namespace kestrune::usd
