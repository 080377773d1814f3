/*
 * Builds a fresh menu from the caller's numbers on each call, USB entries first, reading only the
 * network entry's text from shared state.
 */
#include "shell/ConnectMenus.h"

#include "model/Globals.h"

platform::Menu DevicesMenu(int menuId, int usbCount, int firstUsbId, int networkId) {
    std::vector<platform::MenuItem> items;
    for (int k = 0; k < usbCount; ++k) {
        platform::MenuItem item;
        // Labels count from 1, ids from firstUsbId: with firstUsbId 100, USB2 has id 101.
        item.id = firstUsbId + k;
        item.text = platform::LangText(QStringLiteral("USB%1").arg(k + 1));
        items.push_back(item);
    }
    if (networkId != 0) {
        platform::MenuItem network;
        network.id = networkId;
        network.text = platform::LangText(DeviceAddress.get());
        items.push_back(network);
    }
    return platform::Menu(menuId, items);
}
