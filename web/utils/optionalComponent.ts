import { defineAsyncComponent, type Component } from 'vue'

/** A component from an `import.meta.glob` result; renders nothing while the file does not exist. */
export function optionalComponent(found: Record<string, () => Promise<unknown>>): Component {
  const loader = Object.values(found)[0]
  if (!loader) return { render: () => null }
  return defineAsyncComponent(async () => ((await loader()) as { default: Component }).default)
}
