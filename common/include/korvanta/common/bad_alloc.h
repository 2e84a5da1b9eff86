#pragma once

#include <new>

namespace korvanta {

/// An allocation failure whose text is "bad allocation", the text users see when GPU memory
/// runs out (the standard library's own `std::bad_alloc` text differs between platforms).
class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

}  // namespace korvanta
