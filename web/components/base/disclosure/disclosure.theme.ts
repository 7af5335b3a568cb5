import { tv, type VariantProps } from 'tailwind-variants'

export const disclosureTheme = tv({
  slots: {
    collapsedBox: 'flex flex-col items-center',
    collapsedButton: 'justify-center px-2 py-4',
    box: 'flex w-full flex-col bg-gray-50 p-1 dark:bg-gray-800',
    button: 'justify-start p-2 text-left font-medium',
    icon: 'mr-3',
    heading: 'w-full font-semibold',
    panels: 'flex flex-col gap-px',
    panel: 'mx-2 p-2 font-medium',
    link: 'focus block w-full',
  },
  variants: {
    variant: { solid: '', filled: '', outline: { button: 'rounded-md border-2 border-solid', panel: 'border-b' }, ghost: '' },
    color: { neutral: '', primary: '', accent: '' },
    size: {
      sm: { heading: 'text-sm', panel: 'text-sm' },
      md: { heading: 'text-base', panel: 'text-base' },
      lg: { heading: 'text-lg', panel: 'text-lg' },
      xl: { heading: 'text-xl', panel: 'text-xl' },
    },
    divider: { true: '', false: '' },
  },
  compoundVariants: [
    { variant: 'solid', color: 'neutral', class: { box: 'hover:bg-gray-100', button: 'bg-gray-800 text-white dark:bg-gray-200 dark:text-black', panel: 'bg-gray-800 text-white hover:outline dark:bg-gray-200 dark:text-black', collapsedButton: 'hover:bg-gray-100' } },
    { variant: 'solid', color: 'primary', class: { box: 'hover:bg-primary-100', button: 'bg-primary-700 text-white dark:bg-primary-100 dark:text-black', panel: 'bg-primary-700 text-white hover:outline dark:bg-primary-100 dark:text-black', collapsedButton: 'hover:bg-primary-100' } },
    { variant: 'solid', color: 'accent', class: { box: 'hover:bg-accent-100', button: 'bg-accent-700 text-white dark:bg-accent-100 dark:text-black', panel: 'bg-accent-700 text-white hover:outline dark:bg-accent-100 dark:text-black', collapsedButton: 'hover:bg-accent-100' } },
    { variant: 'filled', color: 'neutral', class: { box: 'hover:bg-gray-100', button: 'bg-gray-100 text-gray-800 dark:bg-gray-800 dark:text-gray-200', panel: 'hover:bg-gray-100 hover:outline dark:hover:text-gray-800', collapsedButton: 'hover:bg-gray-100' } },
    { variant: 'filled', color: 'primary', class: { box: 'hover:bg-primary-100', button: 'bg-primary-100 text-primary-800 dark:bg-primary-700 dark:text-gray-200', panel: 'hover:bg-primary-100 hover:outline dark:hover:text-gray-800', collapsedButton: 'hover:bg-primary-100' } },
    { variant: 'filled', color: 'accent', class: { box: 'hover:bg-accent-100', button: 'bg-accent-100 text-accent-800 dark:bg-accent-700 dark:text-accent-200', panel: 'hover:bg-accent-100 hover:outline dark:hover:text-gray-800', collapsedButton: 'hover:bg-accent-100' } },
    { variant: 'outline', color: 'neutral', class: { button: 'border-gray-800 text-gray-800 dark:border-gray-200 dark:text-gray-200', panel: 'hover:bg-gray-100 dark:hover:text-gray-800', collapsedButton: 'hover:bg-gray-100' } },
    { variant: 'outline', color: 'primary', class: { button: 'border-primary-700 text-primary-700 dark:border-primary-100 dark:text-primary-100', panel: 'hover:bg-primary-100 dark:hover:text-gray-800', collapsedButton: 'hover:bg-primary-100' } },
    { variant: 'outline', color: 'accent', class: { button: 'border-accent-700 text-accent-700 dark:border-accent-100 dark:text-accent-100', panel: 'hover:bg-accent-100 dark:hover:text-gray-800', collapsedButton: 'hover:bg-accent-100' } },
    { variant: 'ghost', color: 'neutral', class: { box: 'hover:bg-gray-100 dark:hover:bg-gray-700', button: 'dark:bg-gray-800 dark:text-gray-50', panel: 'hover:bg-gray-300 hover:outline dark:hover:text-gray-900', collapsedButton: 'hover:bg-gray-100 dark:hover:bg-gray-700' } },
    { variant: 'ghost', color: 'primary', class: { box: 'hover:bg-primary-100', button: 'dark:bg-primary-700 dark:text-primary-50', panel: 'hover:bg-primary-200 hover:outline dark:hover:text-gray-900', collapsedButton: 'hover:bg-primary-100' } },
    { variant: 'ghost', color: 'accent', class: { box: 'hover:bg-accent-100', button: 'dark:bg-accent-700 dark:text-accent-50', panel: 'hover:bg-accent-200 hover:outline dark:hover:text-gray-900', collapsedButton: 'hover:bg-accent-100' } },
    { variant: 'ghost', divider: true, color: 'neutral', class: { button: 'border-b border-gray-400 dark:border-primary-50' } },
    { variant: 'ghost', divider: true, color: 'primary', class: { button: 'border-b border-primary-400 dark:border-primary-50' } },
    { variant: 'ghost', divider: true, color: 'accent', class: { button: 'border-b border-accent-400 dark:border-primary-50' } },
  ],
  defaultVariants: { variant: 'ghost', color: 'neutral', size: 'md', divider: true },
})

/** Icon and arrow sizes per disclosure size. */
export const disclosureIconSizes = {
  sm: { icon: 'lg', arrow: 'xl' },
  md: { icon: 'xl', arrow: '2xl' },
  lg: { icon: '2xl', arrow: '4xl' },
  xl: { icon: '2xl', arrow: '4xl' },
} as const

export type DisclosureVariants = VariantProps<typeof disclosureTheme>
