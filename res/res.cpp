// The resource library: templates, menus, strings and the skin are added here as Qt resources.
namespace kq_res {
int linked() { return 1; }
}  // namespace kq_res
