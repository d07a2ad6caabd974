#include "app/AppConfig.h"

AppConfig Config;
clsInstrument DefaultSettings;

void ResetAppConfig()
{
    Config = AppConfig();
    DefaultSettings = clsInstrument();
}
