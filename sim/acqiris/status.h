// The driver's statuses and their texts.
#pragma once

#include "aqsim.h"

namespace aqsim {

// Writes the terminated text of status into out: the table's text, or one that names the number of a
// status not in the table, so that no two statuses share a text.
void status_text(ViStatus status, char (&out)[256]);

// Whether status has a text of its own in the table.
bool is_known_status(ViStatus status);

}  // namespace aqsim
