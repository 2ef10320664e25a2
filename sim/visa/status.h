// The texts of the statuses that this library returns, as viStatusDesc gives them.
#pragma once

#include "visasim.h"

namespace visasim {

// Writes the text of status into text (256 characters, terminated); an unknown status gets a text that
// names its number. Returns VI_SUCCESS, or VI_WARN_UNKNOWN_STATUS for an unknown status.
ViStatus status_text(ViStatus status, char text[256]);

}  // namespace visasim
