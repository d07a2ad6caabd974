/*
 * Defines the one Config instance and resets it by assigning a default-constructed AppConfig.
 */
#include "app/AppConfig.h"

AppConfig Config;

void ResetConfig()
{
    Config = AppConfig();
}
