#pragma once
// The window side of the address and stable-book imports (TStammImp,
// TStammAdisImp, TSTBImp): counters, a status text and a gauge. The core
// reports, the window shows; without a window the operator gets the status.
#include <string_view>
#include <vector>

namespace palvorin::import {

enum class MasterDataWindow {
    Addresses,      // TStammImp: inserted, updated
    AdisAddresses,  // TStammAdisImp: inserted and updated of 880001, of 880021, not processed
    StableBook,     // TSTBImp: lines read, pages, animals
};

class MasterDataView {
public:
    virtual ~MasterDataView() = default;
    virtual void opened() {}
    virtual void closed() {}
    // The window's counters, in the order above.
    virtual void counters(const std::vector<int>&) {}
    virtual void status(std::string_view) {}
    virtual void gauge(int /*percent*/) {}
};

}  // namespace palvorin::import
