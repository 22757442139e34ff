#pragma once

#include "fwupdate/IUpdateController.h"

namespace corvane::fwupdate::backend {

// Registers this product's tasks with the controller in their run order:
// the main firmware ("video"), then the EEPROM ("eeprom"). False when the
// controller refuses one; the EEPROM task is then not created.
bool RegisterBackend(IUpdateController& controller);

} // namespace corvane::fwupdate::backend
