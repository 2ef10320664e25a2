/*
 * Builds the list of both driver families on the first call and shares it.
 */
#include "bench.h"

#include "../acqiris/models.h"
#include "../visa/models.h"

namespace simcore {
namespace bench {

const Families& families() {
    static const Families all{aqsim::digitizer_family(), visasim::usb_family()};
    return all;
}

}  // namespace bench
}  // namespace simcore
