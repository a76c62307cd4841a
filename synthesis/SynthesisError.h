// The error both kinds of synthesis throw for input they cannot use.
#pragma once

#include <stdexcept>

/// Thrown for targets, pairs or options the synthesis cannot use; what() says what is wrong, in a
/// sentence fit for the user.
class TSynthesisError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
