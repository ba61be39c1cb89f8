// The "dsp" pack service: checks the source code of a custom DSP module. A pack
// registers an object of a class derived from DspService under that name; the
// order of the virtual operations below is shared with pack libraries.
#pragma once

#include <string>

namespace orvane::modules {

class DspService {
public:
    // A message about `source` for the user, shown as is; empty when there is
    // nothing to report.
    virtual std::string check(const std::string& source) = 0;

protected:
    // Never deleted through this interface: the service belongs to its pack.
    ~DspService() = default;
};

}  // namespace orvane::modules
