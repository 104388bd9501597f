// The relay's default peer list, for the settings as well as the server:
// loopback, the private ranges 10/8, 172.16/12, 192.168/16, fc00::/7 and the
// link-local ranges.
#pragma once

inline constexpr const char* kRelayAllowedPeers =
    "127.0.0.0/8,::1,10.0.0.0/8,172.16.0.0/12,192.168.0.0/16,fc00::/7,169.254.0.0/16,fe80::/10";
