#pragma once
// What the Connect button and the update dialog's Update button offer, from what can be reached:
// n USB processors (free ones for the Connect button, every one for an update) and whether the
// network module answers the watchdog.
enum class ConnectChoice {
    UsbOrNetworkMenu,       // one USB processor and the module: the link menu, "USB" / the module
    DevicesAndNetworkMenu,  // several USB processors and the module: USB1, USB2, ..., the module
    OneUsb,                 // one USB processor only: it is taken at once
    DevicesMenu,            // several USB processors only: USB1, USB2, ...
    Network,                // the module only: it is taken at once
    Nothing,                // "No connection can be opened"
};

constexpr ConnectChoice ChooseConnect(int usbCount, bool networkReachable) {
    if (usbCount >= 1 && networkReachable)
        return usbCount == 1 ? ConnectChoice::UsbOrNetworkMenu
                             : ConnectChoice::DevicesAndNetworkMenu;
    if (usbCount >= 1) return usbCount == 1 ? ConnectChoice::OneUsb : ConnectChoice::DevicesMenu;
    return networkReachable ? ConnectChoice::Network : ConnectChoice::Nothing;
}
