#pragma once

namespace SkinUI {

class CContainerUI;

// The placement pass shared by the horizontal and vertical box layouts: the
// container's children one after the other along the main axis (fixed sizes
// first, the rest shared out), aligned across it, then the scroll bars
// fitted to the content. Runs after the container's own rectangle is stored.
void LayOutBoxChildren(CContainerUI& box, bool vertical);

}  // namespace SkinUI
