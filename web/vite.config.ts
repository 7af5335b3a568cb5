import { fileURLToPath, URL } from 'node:url'
import { defineConfig, type Plugin } from 'vite'
import vue from '@vitejs/plugin-vue'
import tailwindcss from '@tailwindcss/vite'
import VueRouter from 'vue-router/vite'
import { getFileBasedRouteName } from 'vue-router/unplugin'
import { parse as parseYaml } from 'yaml'
import { debugIds } from './build/debugIds'
import { crashRelease } from './build/crashRelease'
import { pageShell } from './build/pageShell'
import { bundleModules } from './build/bundleModules'
import { mapSource } from './build/mapSource'

const webDir = fileURLToPath(new URL('.', import.meta.url))
const projectDir = fileURLToPath(new URL('..', import.meta.url))

// Fixed so that the built files hash the same from build to build.
export const BUILD_ID = '5b54c566-a695-47c7-8a7e-a83176b8f6a2'

/** "/law/[id]" -> "law-id", "/" -> "index", "/lawScope/europe" -> "lawScope-europe". */
export function routeName(fileName: string): string {
  const name = fileName.replace(/^\//, '').replace(/[[\]]/g, '').replace(/\//g, '-')
  return name === '' ? 'index' : name
}

/** Message catalogues are YAML files; each becomes a module exporting the parsed tree. */
function yamlCatalogue(): Plugin {
  return {
    name: 'quendal-yaml',
    transform(code, id) {
      if (!/\.ya?ml$/.test(id)) return null
      return { code: `export default ${JSON.stringify(parseYaml(code))}`, map: null }
    },
  }
}

export default defineConfig(({ mode }) => ({
  root: webDir,
  base: '/',
  publicDir: 'public',
  plugins: [
    VueRouter({
      routesFolder: `${webDir}pages`,
      dts: `${webDir}typed-router.d.ts`,
      getRouteName: (node) => routeName(getFileBasedRouteName(node)),
    }),
    vue(),
    tailwindcss(),
    yamlCatalogue(),
    debugIds(),
    crashRelease(),
    pageShell(),
    bundleModules(projectDir),
  ],
  resolve: { alias: { '@': webDir } },
  define: {
    __VUE_I18N_FULL_INSTALL__: 'false',
    __VUE_I18N_LEGACY_API__: 'false',
    __INTLIFY_PROD_DEVTOOLS__: 'false',
    __BUILD_ID__: JSON.stringify(BUILD_ID),
    __FEATURE_EXPERIMENTAL__: JSON.stringify(process.env.VITE_FEATURE_EXPERIMENTAL === '1'),
  },
  build: {
    outDir: fileURLToPath(new URL('../dist/web', import.meta.url)),
    emptyOutDir: true,
    sourcemap: true,
    rolldownOptions: { output: { sourcemapPathTransform: mapSource(projectDir) } },
    assetsDir: '_app',
    target: 'es2022',
    reportCompressedSize: mode !== 'bench',
  },
}))
