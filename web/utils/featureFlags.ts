// Build-time flags, looked up by name at run time.
const flags: Record<string, boolean> = {
  experimental: __FEATURE_EXPERIMENTAL__,
}

export function isFeatureEnabled(name: string): boolean {
  return flags[name] === true
}
