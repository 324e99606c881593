// RegisterOnlineScreens: hands the shell the makers of the online screens it opens.
#pragma once

// Called once by the program before the application starts.
void RegisterOnlineScreens();
