// INetClient: the client interface of the transport library.
#include "transport/inet_client.h"

INetClient::~INetClient() = default;
