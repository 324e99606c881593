// The online screens' fields of the test control channel's "state" answer (K7TestControl).
#pragma once

// Adds the lobby's tables and filter and the online table's figures to the state answer.
void RegisterOnlineControlReport();
