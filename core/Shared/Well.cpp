/*
 * Defines the default constructor of Well, leaving members to their own initialisers.
 */
#include "Shared/Well.h"

Well::Well() = default;
