/*
 * Defines the single record that the whole setup run shares.
 */
#include "engine/setup_state.h"

SetupStateRecord SetupState;
