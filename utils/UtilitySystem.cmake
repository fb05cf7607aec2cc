# The machine description asks DXGI for the display adapters.
target_link_libraries(utils PUBLIC dxgi dxguid)
